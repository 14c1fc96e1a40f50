// smspost-host: shows that another program can use the SMSPost control by class name only.
// Register the control first: orvanta-regsvr build/smscontrol/libVellamoSMS.so
#include "host_window.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    orv::example::HostWindow window;
    window.show();
    return app.exec();
}
