// The desktop framework layer: include this one header.
//
// Form descriptions (RCDATA named after the form class, e.g. TFORM1) use the notation
//   object Form1: TForm1
//     Caption = 'Text'#1234       strings: quoted UTF-8 pieces and #nnnn UTF-16 code units
//     BorderIcons = [biSystemMenu]
//     object Memo1: TMemo
//       Lines.Strings = ( 'first' 'second' )
//     end
//   end
// Properties each class accepts (names compared ignoring ASCII case):
//   every control  Left Top Width Height Caption Color ParentColor ParentFont
//                  Font.Name Font.Height Font.Charset Font.Color Font.Style
//   TButton, TMemo TabOrder TabStop;  TButton OnClick;  TMemo Lines.Strings ReadOnly ImeName
//   TForm          ClientWidth ClientHeight BorderStyle BorderIcons PixelsPerInch TextHeight
//                  OldCreateOrder (no effect)
//   TOpenDialog, TSaveDialog  Options FileName, Left Top (designer position, no effect)
#pragma once

#include "Classes.h"
#include "Controls.h"
#include "Dialogs.h"
#include "Forms.h"
#include "Graphics.h"
#include "StdCtrls.h"
#include "SysUtils.h"
