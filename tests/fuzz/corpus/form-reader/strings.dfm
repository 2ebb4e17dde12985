object Form1: TForm1
  Caption = 'a'#13#10'b' +
    'c'#$41
  Font.Style = [fsBold, fsItalic]
  object Memo1: TMemo
    Lines.Strings = (
      'x'
      '')
  end
  object Button1: TButton
    OnClick = Button1Click
  end
end
