// Discario: the catalogue of a games magazine and its cover disc.
#include "browse/Form1.h"
#include "presentation/SplashForm.h"
#include "store/Catalogue.h"

#include <QApplication>
#include <memory>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Discario"));

    // The data folder "zibaldon" is found in the current directory.
    Catalogue catalogue;
    std::unique_ptr<Form1> form;
    bool loaded = true;
    SplashForm splash([&] {
        form = std::make_unique<Form1>(&catalogue);
        loaded = form->Load();
        if (loaded)
            form->show();
        else
            QApplication::quit();
    });
    splash.show();
    const int rc = app.exec();
    return loaded ? rc : 1;
}
