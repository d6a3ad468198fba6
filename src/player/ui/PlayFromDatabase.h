#pragma once
// The database window's "Play" (its action, double click and Enter; the window has asked the playing password)
// given its work: the chosen records are played by the player, or handed to the external player of the
// settings. What cannot be played is told in a message box over the database window.

class QWidget;
class Tfrm_SvDbGr;
class Tfrm_SvPlr;

void ConnectPlayToDatabase(Tfrm_SvDbGr& database, Tfrm_SvPlr& player, QWidget* messageParent);
