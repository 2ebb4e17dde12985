object Form1: TForm1
  Left = -$7F
  Width = 1.5
  Color = clPlaid
  object Panel: TPanel object Inner: TLabel end end
end
