/*
 * Loads Qt's German catalogue into a translator and registers it with the application, cleaning up
 * and reporting the searched folder if either step fails.
 */
#include "app/shell/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <cstdio>

bool installQtTranslations(QCoreApplication& application)
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // Installing keeps only a pointer, so the translator must outlive this call; as the
    // application's child it is deleted with it.
    auto* translator = new QTranslator(&application);
    if (!translator->load(QStringLiteral("qtbase_de"), folder) || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        std::fprintf(stderr, "kennenlernen: Qt's German translations (qtbase_de) are missing in %s\n",
                     folder.toLocal8Bit().constData());
        return false;
    }
    return true;
}
