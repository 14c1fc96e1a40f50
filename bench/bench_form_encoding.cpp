// EncodeFormText of a 1 MB text against ten times the encoding of a tenth of it: a ratio near 1
// shows linear time (a quadratic encoder would give about 0.1).
#include "common/net/formtext.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

namespace {

qint64 encodeNs(const QString &text, int repeat)
{
    QElapsedTimer clock;
    clock.start();
    qsizetype total = 0;
    for (int i = 0; i < repeat; ++i)
        total += orv::net::encodeFormText(text).size();
    const qint64 ns = clock.nsecsElapsed();
    if (total == 0)
        std::fprintf(stderr, "bench_form_encoding: empty output\n");
    return ns;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString sample = QStringLiteral("Καλημέρα σας, η παραγγελία #12 (2 τεμ.) είναι έτοιμη & σας περιμένει! ");
    QString text;
    while (text.size() < 1024 * 1024)
        text += sample;
    text.truncate(1024 * 1024);
    const QString tenth = text.left(text.size() / 10);

    encodeNs(tenth, 3); // warm-up
    const qint64 program = encodeNs(text, 1);
    const qint64 baseline = encodeNs(tenth, 10);
    std::printf("figure: EncodeFormText of 1 MB: program %.1f ms, baseline %.1f ms (10 x 100 KB), ratio %.2f\n",
                program / 1e6, baseline / 1e6, program > 0 ? double(baseline) / double(program) : 0.0);
    return 0;
}
