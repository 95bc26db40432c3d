// discario-cli: the command-line companion of Discario (export, import,
// check, search), on the same store library, without a display.
#include "Commands.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    FdSink out(1);
    FdSink err(2);
    FdSource in(0);
    Cli::Context ctx;
    ctx.out = &out;
    ctx.err = &err;
    ctx.input = &in;
    return Cli::run(ctx, QCoreApplication::arguments().mid(1));
}
