#pragma once
// Small helpers shared by the module's windows.
#include <QIcon>

class QTabBar;
class QWidget;

// Moves a top-level window to the centre of the screen it is on (the primary one by default),
// made smaller first when it does not fit the screen's available area.
void CentraSulDesktop(QWidget *finestra);

// The area of the screen a top-level window is on (the primary one by default) that windows may
// use: the screen without its task bars.
QRect AreaDisponibile(const QWidget *finestra);

// Places a top-level window with the client area `geometria` inside the available area of its
// screen: made smaller where it is larger than the area (never below its layout's minimum), then
// moved in where its frame would cross an edge.
void PosizionaNelloSchermo(QWidget *finestra, QRect geometria);

// The module's icon, "Grafica/Spediz.ICO" in the host program's folder; a null icon when the
// file is not there.
QIcon IconaSpediz();

// The icon of the window that owns `owner`, or a null icon without an owner.
QIcon IconaProprietario(const QWidget *owner);

// Gives every push button of the window that has none an Alt letter: the first letter of its
// caption, a word's first letter preferred, that no other button of the window uses already
// (letters given by hand and those of the window's tabs are kept). A button left without a free
// letter keeps its caption.
void AssegnaTastiRapidi(QWidget *finestra);

// Ctrl+Tab and Ctrl+PgDn show the next page of the window's tabs, Ctrl+Shift+Tab and Ctrl+PgUp the
// previous one, as in any window with tabs; each tab takes as Alt letter the first letter of its
// title that no button of the window uses; AssegnaTastiRapidi, called after it, leaves those
// letters to the tabs.
void ScorrimentoLinguette(QWidget *finestra, QTabBar *linguette);
