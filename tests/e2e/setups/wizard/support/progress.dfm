object Progress: TForm
  Left = 0
  Top = 0
  BorderStyle = bsSingle
  Caption = '$TITLE$ - Installing'
  ClientHeight = 240
  ClientWidth = 420
  object Heading: TLabel
    Left = 16
    Top = 16
    Width = 388
    Height = 20
    Caption = 'Installing'
  end
  object Bar: TProgressBar
    Left = 16
    Top = 64
    Width = 388
    Height = 18
    Tag = 1
  end
  object Step: TStaticText
    Left = 16
    Top = 96
    Width = 388
    Height = 36
    Tag = 1
  end
end
