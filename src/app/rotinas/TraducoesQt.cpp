/*
 * Tries Qt's Brazilian Portuguese files in order and installs the first that loads.
 */
#include "TraducoesQt.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

using namespace Qt::StringLiterals;

QTranslator *InstalaTraducoesQt(QCoreApplication &app)
{
    const QString pasta = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto traducao = std::make_unique<QTranslator>();
    // qtbase holds the widgets' texts; qt_pt_BR gathers it with the other modules.
    for (const QString &arquivo : {u"qtbase_pt_BR"_s, u"qt_pt_BR"_s}) {
        if (traducao->load(arquivo, pasta)) {
            // The application becomes the owner before release() lets go, so the translator is
            // deleted once. If neither file loads, the unique_ptr frees it.
            traducao->setParent(&app);
            QTranslator *instalada = traducao.release();
            QCoreApplication::installTranslator(instalada);
            return instalada;
        }
    }
    return nullptr;
}
