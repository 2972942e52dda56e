object Licence: TForm
  Left = 0
  Top = 0
  BorderStyle = bsSingle
  Caption = '$TITLE$ - Licence'
  ActiveControl = LicenseText
  ClientHeight = 240
  ClientWidth = 420
  object Heading: TLabel
    Left = 16
    Top = 16
    Width = 388
    Height = 20
    Caption = 'Licence agreement'
  end
  object LicenseText: TMemo
    Left = 16
    Top = 40
    Width = 388
    Height = 120
    ReadOnly = True
    ScrollBars = ssVertical
    Tag = 2
  end
  object AcceptBox: TRzCheckBox
    Left = 16
    Top = 168
    Width = 240
    Height = 17
    Caption = 'I &accept the agreement'
    Hint = 'ACCEPTED'
    Enabled = False
  end
  object BackButton: TButton
    Left = 160
    Top = 200
    Width = 80
    Height = 25
    Caption = '< &Back'
    Tag = 2
  end
  object NextButton: TButton
    Left = 248
    Top = 200
    Width = 80
    Height = 25
    Caption = '&Next >'
    Default = True
    Tag = 1
  end
  object CancelButton: TButton
    Left = 336
    Top = 200
    Width = 72
    Height = 25
    Caption = 'Cancel'
    Cancel = True
    Tag = 3
  end
end
