#pragma once
// The standard buttons of a button box in the program's language: "Ok" and "Cancel" from the dictionary, put on
// now and again whenever the language changes, for as long as the box lives (Qt's own texts would stay in the
// language of the system).

class QDialogButtonBox;

void TranslateStandardButtons(QDialogButtonBox* box);
