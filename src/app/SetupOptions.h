#pragma once

#include <QCommandLineOption>
#include <QList>
#include <QString>

// The setup tool's options and the ways it is called, said once: its --help (Chinese where
// the locale is Chinese, else English) and its manual page are both made from here.

enum class HelpLanguage { English, Chinese };

struct SetupOption {
    const char* name;
    const char* valueName; // nullptr: a switch
    const char* english;
    const char* chinese;
    const char* defaultValue = nullptr;
};

// A way to call the tool: what it does, and its options, each "name" (needed) or "[name]".
struct SetupForm {
    const char* english;
    const char* chinese;
    const char* options;
};

const QList<SetupOption>& SetupOptions();
const QList<SetupForm>& SetupForms();

// Chinese when the system's locale (LC_ALL, LC_MESSAGES, LANG) is Chinese.
HelpLanguage SystemHelpLanguage();

QCommandLineOption CommandLineOption(const SetupOption& option, HelpLanguage language);
// The option by name; a name not in the table is a programming error.
const SetupOption& SetupOptionNamed(const char* name);

// The forms as --help lists them, one line each after its purpose.
QString SetupFormsText(HelpLanguage language);
// The forms' options as a command line shows them: "[--folder dir] --add-admin name".
QString FormCommandLine(const SetupForm& form);
