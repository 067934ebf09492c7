/*
 * Starts the language texts, runs the program, then frees them.
 */
#include "app/Application.h"
#include "ui/LangText.h"

int main(int argc, char** argv) {
    InitLangText();
    int rc = WinMain(argc, argv);
    FreeLangText();
    return rc;
}
