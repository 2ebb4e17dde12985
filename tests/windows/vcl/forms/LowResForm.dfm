object LowResForm: TLowResForm
  Left = 50
  Top = 60
  Caption = 'Made at 48 pixels per inch'
  ClientHeight = 100
  ClientWidth = 200
  Font.Name = 'MS Sans Serif'
  Font.Height = -11
  PixelsPerInch = 48
  TextHeight = 13
  object Button1: TButton
    Left = 20
    Top = 40
    Width = 100
    Height = 26
    Caption = 'Low'
  end
end
