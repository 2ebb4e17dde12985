object PlainForm: TPlainForm
  Left = 40
  Top = 30
  Caption = 'Plain'
  ClientHeight = 100
  ClientWidth = 200
  Color = clWhite
  Font.Name = 'MS Sans Serif'
  Font.Height = -11
  PixelsPerInch = 96
  TextHeight = 13
  object First: TButton
    Left = 10
    Top = 10
    Width = 80
    Height = 25
    Caption = 'First'
    TabOrder = 1
  end
  object Second: TButton
    Left = 10
    Top = 50
    Width = 80
    Height = 25
    Caption = 'Second'
    Font.Height = -16
    Font.Style = [fsBold]
    TabOrder = 0
  end
end
