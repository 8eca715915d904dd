// A run's state over the test binding in a fresh folder, for testing the logic's parts
// one at a time. The log goes to the console only, where the test reads it.
#pragma once

#include <string>
#include <vector>

#include "hatching/area_job.h"
#include "state/run_state.h"
#include "unit/test_binding.h"

class RunFixture : public InTempFolder {
protected:
    void SetUp() override {
        InTempFolder::SetUp();
        run.Log.LogUnusable = true;
        // The parts are tried without the pass around them, which prepares the replace.
        run.ReadyForHatching = true;
    }

    void OpenWorkFile() {
        platform.BindFile(run.WorkFile, "work.txt");
        platform.CreateForWriting(run.WorkFile);
    }

    std::string WorkFileText() {
        platform.CloseFile(run.WorkFile);
        return ReadFile("work.txt");
    }

    // The program's banner on the test binding, which starts a run's log.
    std::string Banner() { return S(platform.Banner()); }

    // The console's log lines without their date and time.
    std::vector<std::string> LogTexts() const {
        std::vector<std::string> texts;
        for (const std::string& line : binding.ConsoleLines()) texts.push_back(line.size() > 19 ? line.substr(19) : "");
        return texts;
    }

    TestBinding binding;
    PlatformServices platform{binding};
    RunState run{platform};
    AreaJob job;
};
