object ScaledForm: TScaledForm
  Left = 50
  Top = 60
  Caption = 'Scaled'
  ClientHeight = 200
  ClientWidth = 400
  Font.Name = 'MS Sans Serif'
  Font.Height = -11
  PixelsPerInch = 96
  TextHeight = 26
  object Button1: TButton
    Left = 20
    Top = 40
    Width = 100
    Height = 50
    Caption = 'Scaled'
  end
end
