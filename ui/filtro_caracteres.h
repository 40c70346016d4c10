#pragma once

#include <QValidator>

namespace tulmira {

// Keeps out of a text box every character a contact field cannot hold (see CaracterAdmitido),
// whether typed or pasted: those characters are dropped and the rest of the input is kept.
class FiltroCaracteres : public QValidator {
    Q_OBJECT

public:
    using QValidator::QValidator;

    State validate(QString& entrada, int& posicion) const override;
};

}  // namespace tulmira
