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
// Properties each class accepts (names compared ignoring ASCII case; each class registers
// its own, ClassProperties in its file, and inherits its base class's):
//   every control  Left Top Width Height Caption Color ParentColor ParentFont
//                  Font.Name Font.Height Font.Charset Font.Color Font.Style
//   TLabel         AutoSize (default True: grows to its caption when the window is made)
//   TButton, TMemo TabOrder TabStop;  TButton OnClick;  TMemo Lines.Strings ReadOnly ImeName
//   TForm          ClientWidth ClientHeight BorderStyle BorderIcons PixelsPerInch TextHeight
//   TOpenDialog, TSaveDialog  Options FileName
// Read and ignored (the designer's own): OldCreateOrder of a form, Left and Top of a dialog.
// Every published field a form declares must be filled by a component of its description.
//
// What the values are: in this layout, captions and options live in the form description,
// not in code. The description's values of controls and forms (positions, sizes,
// captions, colours, fonts, ParentColor, ParentFont, AutoSize, Lines, ReadOnly,
// ClientWidth, ClientHeight, BorderStyle, BorderIcons, PixelsPerInch, TextHeight) are
// private data with const getters. Only the form loader writes them; the rules that run
// when the window is made (fonts scaled to the screen, rescaling, label fitting) adjust
// them, and the classes' constructors set their defaults, all through DescriptionAccess.h.
// The window is made from them once, in CreateForm; `Button1->Caption = "x"` does not
// compile. Public fields, read when used and so live when code sets them at run time: a
// component's Name (FindComponent), a button's OnClick (each click), a dialog's FileName
// and Options (each Execute), a memo's ImeName (each focus change), a control's TabStop
// and TabOrder (each Tab key and first focus), and the application's Title (Run, message
// boxes) and InitProc (Initialize).
#pragma once

#include "Classes.h"
#include "Controls.h"
#include "Dialogs.h"
#include "Forms.h"
#include "Graphics.h"
#include "StdCtrls.h"
#include "SysUtils.h"
