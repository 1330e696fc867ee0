// Every test program runs headless on a 1920x1080 offscreen screen, with a QApplication for the widgets.
#include "platform/ExceptionLine.h"

#include <QApplication>
#include <gtest/gtest.h>

using namespace scada;

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + SCADA_OFFSCREEN_CONFIG);
    ::testing::InitGoogleTest(&argc, argv);
    // The program's own application object, so that exceptions from event handlers take the same road.
    scada::ScadaApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
