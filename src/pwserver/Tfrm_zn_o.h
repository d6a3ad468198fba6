#pragma once
// The server's password prompt: the program's one password window (TPasswordDialog), shown on request without
// blocking the server, judging the answers against the password it was given (another try after a wrong one,
// Cancel ends it), and telling the outcome once through Finished.

#include "controls/ui/TPasswordDialog.h"
#include "platform/secret/PasswordTries.h"

#include <QString>

#include <optional>

class Tfrm_zn_o : public TPasswordDialog {
    Q_OBJECT
public:
    explicit Tfrm_zn_o(QWidget* parent = nullptr);

    // Shows the prompt with this caption and action text for the password and returns at once; Finished
    // follows. texts: the asker's language (the defaults are English).
    void Ask(const QString& caption, const QString& action, const QString& password, const TPasswordTexts& texts = {});
    // Closes the prompt without an answer (its asker has gone or waited too long).
    void Cancel() { Abort(); }

private:
    std::optional<TPasswordTries> tries_;
};
