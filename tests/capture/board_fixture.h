// A clean simulated machine for each test: the board variables, the
// machine's settings and the pictures handed to it are cleared, set by the
// test, and the machine is powered up again.
#pragma once

#include "capture/fb_board.h"
#include "platform/boards/sim_machine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

class BoardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"TARGASET", "TARGA", "EV680", "EV683", "NUVEK_BOARD", "NUVEK_OPTION_ROMS",
                                 "NUVEK_EMS_FRAME", "NUVEK_EMS_PAGES"})
            unsetenv(name);
        fb_board = FbBoard{};
        sim_set_video_picture({});
        sim_set_kept_memory({});
    }
    void TearDown() override { SetUp(); }

    // Sets variables (an empty value removes one) and powers the machine up.
    void machine(const std::map<std::string, std::string>& variables)
    {
        for (const auto& [name, value] : variables) {
            if (value.empty())
                unsetenv(name.c_str());
            else
                setenv(name.c_str(), value.c_str(), 1);
        }
        sim_machine_reset();
    }
};
