#pragma once

// The main window with the services it is made with, for tests that work on a whole window: the
// messages and the chosen package answer as the test sets them.

#include <gtest/gtest.h>

#include "config/moving_options.h"
#include "net/network.h"
#include "tests/ui/ui_test_support.h"
#include "ui/skin/skin.h"
#include "ui/windows/main_window.h"

namespace picmove::ui::testing {

class MainWindowTest : public ::testing::Test {
  protected:
    config::LiveOptions options;
    RecordingMessages messages;
    ChosenPackage chooser;
    Skin skin;
    net::Network network{net::NetworkSettings{}};
    MainWindow window{{options, messages, chooser, skin, network, "/nonexistent/options.ini"}};
};

}  // namespace picmove::ui::testing
