// SPDX-FileCopyrightText: 2026 The Tulmira authors
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/traduccion_qt.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <mutex>

namespace tulmira {

namespace {

// Qt's translation, read the first time one of Qt's texts is asked for: a run that opens no menu
// and no dialog never reads it, and one that does reads it then, not while the window starts.
// Qt may ask from any thread, hence the once_flag.
class TraduccionDiferida : public QTranslator {
public:
    using QTranslator::QTranslator;

    QString translate(const char* contexto, const char* texto, const char* desambiguacion,
                      int n) const override {
        std::call_once(m_leida, [this] {
            // Without the file (qt6-translations-l10n) it stays empty: Qt's texts stay English.
            static_cast<void>(m_archivo.load(QStringLiteral("qtbase_es"),
                                             QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
        });
        return m_archivo.translate(contexto, texto, desambiguacion, n);
    }

    // Not known until it is read; a missing file translates nothing, as none installed would.
    bool isEmpty() const override { return false; }

private:
    mutable std::once_flag m_leida;
    mutable QTranslator m_archivo;
};

}  // namespace

void InstalarTraduccionQt() {
    static bool instalada = false;
    if (instalada || QCoreApplication::instance() == nullptr) {
        return;
    }
    instalada =
        QCoreApplication::installTranslator(new TraduccionDiferida(QCoreApplication::instance()));
}

}  // namespace tulmira
