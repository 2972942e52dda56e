object Gallery: TForm
  Left = 0
  Top = 0
  BorderStyle = bsSingle
  Caption = '$TITLE$ - Every control'
  ClientHeight = 520
  ClientWidth = 760
  Color = clBtnFace
  Position = poScreenCenter
  object EditLabel: TLabel
    Left = 12
    Top = 8
    Width = 140
    Height = 13
    Caption = '&Name:'
    FocusControl = NameEdit
  end
  object NameEdit: TEdit
    Left = 12
    Top = 24
    Width = 140
    Height = 21
    Text = 'Brelmont'
  end
  object PhoneEdit: TMaskEdit
    Left = 12
    Top = 52
    Width = 140
    Height = 21
    EditMask = '!(999) 000-0000;1;_'
    Text = '(555) 010-0199'
  end
  object CopiesEdit: TEdit
    Left = 12
    Top = 80
    Width = 124
    Height = 21
    Text = '3'
  end
  object CopiesUpDown: TUpDown
    Left = 136
    Top = 80
    Width = 16
    Height = 21
    Associate = CopiesEdit
    Min = 1
    Max = 9
    Position = 3
  end
  object NotesMemo: TMemo
    Left = 12
    Top = 108
    Width = 140
    Height = 60
    Lines.Strings = (
      'A memo holds'
      'several lines'
      'of plain text.')
  end
  object NotesRich: TRichEdit
    Left = 12
    Top = 176
    Width = 140
    Height = 60
    Lines.Strings = (
      'A rich edit control'
      'for formatted text.')
  end
  object StatusText: TStaticText
    Left = 12
    Top = 244
    Width = 140
    Height = 17
    AutoSize = False
    BorderStyle = sbsSunken
    Caption = 'Static text'
  end
  object GlowTitle: TGlowLabel
    Left = 12
    Top = 268
    Width = 140
    Height = 16
    Caption = 'Glow label'
    GlowSize = 8
  end
  object PlainButton: TButton
    Left = 160
    Top = 8
    Width = 66
    Height = 25
    Caption = 'Button'
  end
  object GlyphButton: TBitBtn
    Left = 234
    Top = 8
    Width = 66
    Height = 25
    Caption = 'BitBtn'
  end
  object FlatButton: TSpeedButton
    Left = 160
    Top = 38
    Width = 66
    Height = 25
    Caption = 'Speed'
  end
  object BitmapButton: TRzBmpButton
    Left = 234
    Top = 38
    Width = 66
    Height = 25
    Caption = 'Bitmap'
  end
  object AeroButton: TAeroButton
    Left = 160
    Top = 68
    Width = 66
    Height = 25
    Caption = 'Aero'
  end
  object AeroPngButton: TAeroPngButton
    Left = 234
    Top = 68
    Width = 66
    Height = 25
    Caption = 'Aero PNG'
  end
  object AeroBack: TAeroBackButton
    Left = 160
    Top = 100
    Width = 30
    Height = 30
  end
  object AeroPicture: TAeroPngImage
    Left = 198
    Top = 99
    Width = 32
    Height = 32
    Image.Data = {
      0954506E67496D61676589504E470D0A1A0A0000000D49484452000000200000
      00200806000000737A7AF4000000CA4944415478DAEDD7DB0602010084E1DEA9
      E31EDADADDF6D859877749241249241289441289447ABDE909E67674B1C377FF
      DF4E2E97ED9FD6FA8EA140039A9F11146840FA1E42810624AF01146840FCEC43
      8106448F1E14684078EF42810604B70E146840E3DA86020DF02F2D28D000EF9C
      428106B8A7040A34A07E8CA140036A87080A34C0D98750A001D55D00051A606F
      7D28D0006BE3418106986B170A34C058D5A140032ACB1A14684079E140810694
      E636146840716641810614A6261468407E624021BB807FB51F920E9632ECAA1C
      160000000049454E44AE426082}
  end
  object Picture: TImage
    Left = 236
    Top = 99
    Width = 32
    Height = 32
    Picture.Data = {
      0954506E67496D61676589504E470D0A1A0A0000000D49484452000000200000
      00200806000000737A7AF40000030F4944415478DAD5975B4B54611486FD25E3
      D974D2D14C2CFA01A656769E2C3A1FE85C742E074D3C8414115251E945451454
      04664151445010517411DD045D74D15D7F62F53EEB9B06772525257B37B0E063
      9DDEB5DEB5BEBDF71415FD6FBF54CB714BCDEF92E42CD59A17CEE8649B46D09C
      15B7F558497BAF952CE8B39285FD5141271B3E5ED0BF2AC681DB4F0AA4CF4A3B
      06AD6CF190952D396D654BCF44059D6CF8E04B0CB17FD575715BB77756DA71CA
      01CA979DB5F2E5E7AC62E5B0E4BC5564F3C2593A6CF8E04B0CB1E498321BA996
      13816E514B5724AD58316C95D90B56D979C9AA565FB1AA35A351910E1B3EF87A
      218A25878F4539A7D0798F952E1A085DD3B1BAACEABCEC4033D65EB5EAF5D7AD
      7AC38DA84887CD8B912F31C43A1BCA158AF803269C763ACF8357AEBAA8A42301
      5840359B6E597AF36D4B6FB963E9AD778370960E1B3EA190118FFD5E4460A2DB
      7EBB70CCCD692F808F5AF5BA6B56B3F1A603CDDC76CF6AB78F59ED8E71C983BC
      8CBB0E1B3EF812436CA108C6A1DC932EA653AFCD65797CE6D0AE2E1C9CAED529
      20753B1F5A66F763CBEC796299BD4F8370960E1B3EF83A1B5EC44818877292DB
      6FC7AF46E1DDEBFA40174BC41CA1D23B77F0FB56B7EB9103D6EF7F6E0D075E58
      C3C197417446870D1F7CBD08C5FA38D809E50CA39884055F3CDD612A65939D7A
      CD134ABD7325AEDFF7CCC1661D7A658D47DE58E3D1B7417446E785C8271431E6
      B1E4F05128676061D017F227FA798A1566AFEBE4DD8B46E6EAB4AB3B001A0FBF
      B6D9C7DE5953D77B6BCA7D08A2333A6CF838138A21961CE42267611784151903
      CF715F3EE8D703853BCDB562B3E984F942315D3AB8409B7B3E5A73EFA7203AA3
      C3868F8F4331CE8272908B9CE4F631F83276D90FF3EFF7472A4FB508FDDA7096
      CCBB17D5740BE09CBECF3677E08B0B672F42367C9C05C5103B710CE40603ACC8
      1EF0462B14909D5000CBA76BE6F46BD998B777AFAE019E37F4D585333A6CF8E0
      4B0CB1E42814909D50406BA20A887D04B12F61DCD730F60751221EC5B1BF8C62
      7F1D27E28324119F64B17F9426E2B33C117F4C12F3D72C117F4EA7F3F70DE217
      F6BCB49D78E00000000049454E44AE426082}
  end
  object FormOutline: TRzFormShape
    Left = 268
    Top = 99
    Width = 32
    Height = 32
    Picture.Data = {
      0954506E67496D61676589504E470D0A1A0A0000000D49484452000000200000
      00200806000000737A7AF4000000864944415478DAD597C90DC0200C0429878A
      A9331D10E54B2E8EB53D58E23D2301F63AA59DEB28B95E27141E22D1C25D25DE
      E02E127F7053895EB889C4285C2A310B9748ACC2972454F02909357C48C20ADE
      25610DFF94F0823F4A78C36F12E102E157807884886F88684488568C18468871
      8C082488488608A588588E584C10AB19623955D509F1EB04ACBB0D8B80000000
      0049454E44AE426082}
  end
  object Options: TGroupBox
    Left = 160
    Top = 138
    Width = 140
    Height = 114
    Caption = 'Group box'
    object CheckOn: TRzCheckBox
      Left = 10
      Top = 20
      Width = 120
      Height = 17
      Caption = 'Checked'
      Checked = True
      State = cbChecked
    end
    object CheckGray: TRzCheckBox
      Left = 10
      Top = 42
      Width = 120
      Height = 17
      Caption = 'Grayed'
      AllowGrayed = True
      State = cbGrayed
    end
    object RadioOne: TRzRadioButton
      Left = 10
      Top = 66
      Width = 120
      Height = 17
      Caption = 'First choice'
      Checked = True
    end
    object RadioTwo: TRzRadioButton
      Left = 10
      Top = 88
      Width = 120
      Height = 17
      Caption = 'Second choice'
    end
  end
  object Box: TPanel
    Left = 160
    Top = 260
    Width = 140
    Height = 24
    Caption = 'Panel'
    BevelOuter = bvLowered
  end
  object FruitList: TListBox
    Left = 308
    Top = 8
    Width = 140
    Height = 56
    Items.Strings = (
      'Apples'
      'Bananas'
      'Cherries'
      'Dates'
      'Figs')
    ItemIndex = 1
  end
  object ToppingList: TCheckListBox
    Left = 308
    Top = 72
    Width = 140
    Height = 60
    Items.Strings = (
      'Cream'
      'Nuts'
      'Sprinkles'
      'Syrup')
    CheckedItems.Strings = (
      'Cream'
      'Syrup')
  end
  object SizeCombo: TComboBox
    Left = 308
    Top = 140
    Width = 140
    Height = 21
    Style = csDropDownList
    Items.Strings = (
      'Small'
      'Medium'
      'Large')
    ItemIndex = 1
  end
  object FeatureTree: TTreeView
    Left = 308
    Top = 168
    Width = 140
    Height = 116
    Items.Strings = (
      'Program'
      #9'Viewer'
      #9'Editor'
      'Samples'
      #9'Albums'
      #9#9'Holidays'
      #9#9'Family'
      'Help')
  end
  object DriveCombo: TDriveComboBox
    Left = 456
    Top = 8
    Width = 140
    Height = 21
    DirList = FolderList
  end
  object FolderList: TDirectoryListBox
    Left = 456
    Top = 36
    Width = 140
    Height = 72
    Directory = 'C:\windows'
    FileList = FileList
  end
  object FileList: TFileListBox
    Left = 456
    Top = 116
    Width = 140
    Height = 72
    Directory = 'C:\windows'
    Mask = '*.exe'
  end
  object TypeCombo: TFilterComboBox
    Left = 456
    Top = 196
    Width = 140
    Height = 21
    Filter = 'Programs (*.exe)|*.exe|All files (*.*)|*.*'
    FileList = FileList
  end
  object ShellCombo: TPTShellCombo
    Left = 456
    Top = 224
    Width = 140
    Height = 21
    Path = 'C:\'
  end
  object ShellTree: TPTShellTree
    Left = 604
    Top = 8
    Width = 140
    Height = 128
    Path = 'C:\'
  end
  object ShellList: TPTShellList
    Left = 604
    Top = 144
    Width = 140
    Height = 140
    Path = 'C:\windows'
  end
  object Pages: TPageControl
    Left = 12
    Top = 292
    Width = 288
    Height = 168
    ActivePage = RangesPage
    object RangesPage: TTabSheet
      Caption = 'Ranges'
      object VolumeLabel: TLabel
        Left = 8
        Top = 8
        Width = 120
        Height = 13
        Caption = 'Track bar:'
      end
      object Volume: TTrackBar
        Left = 8
        Top = 24
        Width = 264
        Height = 30
        Max = 10
        Position = 4
      end
      object BarLabel: TLabel
        Left = 8
        Top = 60
        Width = 120
        Height = 13
        Caption = 'Progress bar:'
      end
      object Bar: TProgressBar
        Left = 8
        Top = 76
        Width = 264
        Height = 17
        Position = 60
      end
      object GaugeLabel: TLabel
        Left = 8
        Top = 100
        Width = 120
        Height = 13
        Caption = 'Gauge:'
      end
      object Meter: TGauge
        Left = 8
        Top = 116
        Width = 264
        Height = 18
        Progress = 40
      end
    end
    object MediaPage: TTabSheet
      Caption = 'Animation'
      object Search: TAnimate
        Left = 8
        Top = 8
        Width = 272
        Height = 80
        CommonAVI = aviFindFolder
        Active = True
      end
    end
  end
  object Browser: THTMLViewer
    Left = 308
    Top = 292
    Width = 288
    Height = 168
    Tag = 1
    DefFontName = 'Tahoma'
    DefFontSize = 9
  end
  object Movie: TFlashFrame
    Left = 604
    Top = 292
    Width = 140
    Height = 48
    Text = 'Flash frame'
  end
  object Glass: TVistaGlass
    Left = 604
    Top = 348
    Width = 140
    Height = 48
  end
  object Frame: TBevel
    Left = 604
    Top = 404
    Width = 140
    Height = 56
    Shape = bsFrame
  end
  object Circle: TShape
    Left = 616
    Top = 408
    Width = 48
    Height = 48
    Shape = stCircle
    Brush.Color = clSkyBlue
  end
  object Rounded: TShape
    Left = 680
    Top = 408
    Width = 52
    Height = 48
    Shape = stRoundRect
    Brush.Color = clMoneyGreen
  end
  object Line: TBevel
    Left = 12
    Top = 474
    Width = 736
    Height = 2
    Shape = bsTopLine
  end
  object BackButton: TButton
    Left = 496
    Top = 486
    Width = 80
    Height = 25
    Caption = '< &Back'
    Tag = 2
  end
  object NextButton: TButton
    Left = 582
    Top = 486
    Width = 80
    Height = 25
    Caption = '&Next >'
    Default = True
    Tag = 1
  end
  object CancelButton: TButton
    Left = 668
    Top = 486
    Width = 80
    Height = 25
    Caption = 'Cancel'
    Cancel = True
    Tag = 3
  end
end
