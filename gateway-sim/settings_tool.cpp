// orvanta-settings: reads and writes Orvanta's settings from the command line, through the program's
// own settings code (so names match without regard to case and the password is stored protected).
// `make run` uses it to point the program at the sandbox gateway and back.
#include "app/storage/settings.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    const bool get = args.size() == 2 && args[0] == QLatin1String("get");
    const bool set = args.size() == 3 && args[0] == QLatin1String("set");
    if (!get && !set) {
        std::fprintf(stderr,
                     "usage: orvanta-settings get KEY\n       orvanta-settings set KEY VALUE\n"
                     "Keys of section StartUp of the settings file (%s).\n",
                     orv::settings::filePath().toLocal8Bit().constData());
        return 2;
    }
    if (get) {
        std::printf("%s\n", orv::GetSetting(orv::keys::StartUp, args[1]).toLocal8Bit().constData());
        return 0;
    }
    if (!orv::SaveSetting(orv::keys::StartUp, args[1], args[2])) {
        std::fprintf(stderr, "orvanta-settings: cannot write %s\n",
                     orv::settings::filePath().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
