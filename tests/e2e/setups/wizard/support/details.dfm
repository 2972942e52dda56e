object Details: TForm
  Left = 0
  Top = 0
  BorderStyle = bsSingle
  Caption = '$TITLE$ - Details'
  ActiveControl = NameEdit
  ClientHeight = 240
  ClientWidth = 420
  object Heading: TLabel
    Left = 16
    Top = 16
    Width = 388
    Height = 20
    Caption = 'Details'
  end
  object NameEdit: TEdit
    Left = 16
    Top = 56
    Width = 240
    Height = 21
    Hint = 'USERNAME'
    Tag = 3
  end
  object AgreeBox: TRzCheckBox
    Left = 16
    Top = 96
    Width = 240
    Height = 17
    Caption = '&I agree'
    Hint = 'AGREED'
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
