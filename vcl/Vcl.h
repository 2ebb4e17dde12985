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
//   TLabel         AutoSize (default True: grows to its caption when the window is made)
//   TButton, TMemo TabOrder TabStop;  TButton OnClick;  TMemo Lines.Strings ReadOnly ImeName
//   TForm          ClientWidth ClientHeight BorderStyle BorderIcons PixelsPerInch TextHeight
//   TOpenDialog, TSaveDialog  Options FileName
// Read and ignored (the designer's own): OldCreateOrder of a form, Left and Top of a dialog.
// Every published field a form declares must be filled by a component of its description.
//
// What the fields are: the model's public fields of controls and forms (positions, sizes,
// captions, colours, fonts, Lines, ReadOnly, TabOrder, border style) are the description's
// values. The window and its controls are made from them once, in CreateForm; setting one
// afterwards does not reach the window. Read when used, and so live: a button's OnClick,
// a dialog's FileName and Options, a memo's ImeName, a control's TabStop and TabOrder for
// Tab navigation, and the application's Title and InitProc.
#pragma once

#include "Classes.h"
#include "Controls.h"
#include "Dialogs.h"
#include "Forms.h"
#include "Graphics.h"
#include "StdCtrls.h"
#include "SysUtils.h"
