#pragma once

class QCoreApplication;
class QTranslator;

// Qt's own texts (file dialogs, standard buttons, the edits' context menus) in Brazilian
// Portuguese, whatever the machine's language: loads Qt's translation from its translations
// folder and installs it on the application, which owns it. Null, with nothing installed, when
// the translation is not there (the texts then stay Qt's English ones).
QTranslator *InstalaTraducoesQt(QCoreApplication &app);
