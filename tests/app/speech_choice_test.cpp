#include "speech/speech_choice.h"

#include <gtest/gtest.h>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace ilvea {
namespace {

// What the scripted back ends were asked to do.
struct Calls {
    std::vector<std::string> dispatcherSettings;
    std::vector<std::string> dispatcherSaid;
    std::vector<std::string> espeakVoicesTried;
    std::vector<std::string> espeakSaid;
};

class ScriptedDispatcher final : public DispatcherConnection {
public:
    ScriptedDispatcher(std::vector<std::string> modules, bool endsSpeech, Calls& calls)
        : modules_(std::move(modules)), endsSpeech_(endsSpeech), calls_(calls) {}

    std::vector<std::string> outputModules() override { return modules_; }
    std::string outputModule() override { return module_; }
    std::vector<std::string> voices() override {
        if (module_ == "espeak-ng")
            return {"English (America)", "German"};
        return {"kal_diphone"};
    }
    std::string language() override { return language_; }
    bool setOutputModule(const std::string& module) override {
        calls_.dispatcherSettings.push_back("module " + module);
        module_ = module;
        return true;
    }
    bool setVoice(const std::string& voice) override {
        calls_.dispatcherSettings.push_back("voice " + voice);
        return true;
    }
    bool setLanguage(const std::string& language) override {
        calls_.dispatcherSettings.push_back("language " + language);
        language_ = language;
        return true;
    }
    bool endsSpeech() override { return endsSpeech_; }
    void say(std::string_view text, Ended ended) override {
        calls_.dispatcherSaid.emplace_back(text);
        ended();
    }
    void cancel() override {}

private:
    std::vector<std::string> modules_;
    bool endsSpeech_;
    Calls& calls_;
    std::string module_ = "espeak-ng";
    std::string language_ = "en-US";
};

class ScriptedEspeak final : public Speaker {
public:
    explicit ScriptedEspeak(Calls& calls) : calls_(calls) {}
    void start(std::string_view text, Ended ended) override {
        calls_.espeakSaid.emplace_back(text);
        ended();
    }
    void stop() override {}

private:
    Calls& calls_;
};

enum class Dispatcher { Missing, NoModule, DummyOnly, NoEnd, Works };

struct Case {
    const char* situation;
    Dispatcher dispatcher;
    bool espeakWorks;
    std::map<std::string, std::string> environment;
    SpeechChoice::BackEnd backEnd;
    std::vector<std::string> dispatcherSettings;
    // The espeak-ng voice taken, when espeak-ng speaks.
    std::string espeakVoice;
    // A part of the one notice expected; empty: no notice.
    std::string notice;
};

SpeechChoice choose(const Case& c, Calls& calls) {
    SpeechBackEnds backEnds;
    backEnds.connectDispatcher = [&](std::string& why) -> std::unique_ptr<DispatcherConnection> {
        switch (c.dispatcher) {
        case Dispatcher::Missing:
            why = "Autospawn failed";
            return nullptr;
        case Dispatcher::NoModule:
            return std::make_unique<ScriptedDispatcher>(std::vector<std::string>{}, true, calls);
        case Dispatcher::DummyOnly:
            return std::make_unique<ScriptedDispatcher>(std::vector<std::string>{"dummy"}, true,
                                                        calls);
        case Dispatcher::NoEnd:
            return std::make_unique<ScriptedDispatcher>(std::vector<std::string>{"espeak-ng"},
                                                        false, calls);
        case Dispatcher::Works:
            break;
        }
        return std::make_unique<ScriptedDispatcher>(
            std::vector<std::string>{"espeak-ng", "festival", "dummy"}, true, calls);
    };
    backEnds.openEspeak = [&](const std::vector<std::string>& voices,
                              std::string& voiceTaken) -> std::unique_ptr<Speaker> {
        calls.espeakVoicesTried = voices;
        if (!c.espeakWorks)
            throw std::runtime_error("Speech is not available: Audio error");
        const std::vector<std::string> known = {"en", "de", "en-gb-scotland"};
        voiceTaken = "en";
        for (const std::string& voice : voices)
            if (std::find(known.begin(), known.end(), voice) != known.end()) {
                voiceTaken = voice;
                break;
            }
        return std::make_unique<ScriptedEspeak>(calls);
    };
    return chooseSpeech(backEnds, [&](const char* name) -> const char* {
        const auto it = c.environment.find(name);
        return it == c.environment.end() ? nullptr : it->second.c_str();
    });
}

TEST(SpeechChoice, TakesTheDesktopServiceFirstThenEspeakThenSilence) {
    using B = SpeechChoice::BackEnd;
    const Case cases[] = {
        {"speech-dispatcher works", Dispatcher::Works, true, {}, B::Dispatcher, {}, "", ""},
        {"speech-dispatcher missing", Dispatcher::Missing, true, {}, B::Espeak, {}, "en", ""},
        {"no output module", Dispatcher::NoModule, true, {}, B::Espeak, {}, "en", ""},
        {"only the dummy module", Dispatcher::DummyOnly, true, {}, B::Espeak, {}, "en", ""},
        {"no end to speech (no audio)", Dispatcher::NoEnd, true, {}, B::Espeak, {}, "en", ""},
        {"nothing speaks",
         Dispatcher::Missing,
         false,
         {},
         B::Silent,
         {},
         "",
         "Speech is not available: Audio error (speech-dispatcher: Autospawn failed)"},
        {"nothing speaks, a voice asked for",
         Dispatcher::NoEnd,
         false,
         {{"ILVEA_VOICE", "festival"}},
         B::Silent,
         {},
         "",
         "Speech is not available"},
        // The user's default voice stays when it speaks the locale's language.
        {"same language as the default",
         Dispatcher::Works,
         true,
         {{"LANG", "en_GB.UTF-8"}},
         B::Dispatcher,
         {},
         "",
         ""},
        {"another language",
         Dispatcher::Works,
         true,
         {{"LANG", "de_DE.UTF-8"}},
         B::Dispatcher,
         {"language de-de"},
         "",
         ""},
        {"a German desktop without speech-dispatcher",
         Dispatcher::Missing,
         true,
         {{"LANG", "de_DE.UTF-8"}},
         B::Espeak,
         {},
         "de",
         ""},
        // ILVEA_VOICE: a module, a voice of the module (any case), or unknown.
        {"ILVEA_VOICE a module",
         Dispatcher::Works,
         true,
         {{"ILVEA_VOICE", "Festival"}},
         B::Dispatcher,
         {"module festival"},
         "",
         ""},
        {"ILVEA_VOICE a voice",
         Dispatcher::Works,
         true,
         {{"ILVEA_VOICE", "english (america)"}},
         B::Dispatcher,
         {"voice English (America)"},
         "",
         ""},
        {"ILVEA_VOICE and a language",
         Dispatcher::Works,
         true,
         {{"ILVEA_VOICE", "German"}, {"LC_ALL", "de_AT.UTF-8"}},
         B::Dispatcher,
         {"language de-at", "voice German"},
         "",
         ""},
        {"ILVEA_VOICE unknown to speech-dispatcher",
         Dispatcher::Works,
         true,
         {{"ILVEA_VOICE", "en-gb-scotland"}},
         B::Dispatcher,
         {},
         "",
         "\"en-gb-scotland\" named by ILVEA_VOICE is neither a voice nor an output module"},
        {"ILVEA_VOICE an espeak-ng voice",
         Dispatcher::Missing,
         true,
         {{"ILVEA_VOICE", "en-gb-scotland"}},
         B::Espeak,
         {},
         "en-gb-scotland",
         ""},
        {"ILVEA_VOICE unknown to espeak-ng",
         Dispatcher::Missing,
         true,
         {{"ILVEA_VOICE", "klingon"}, {"LANG", "de_DE.UTF-8"}},
         B::Espeak,
         {},
         "de",
         "espeak-ng has no voice \"klingon\" (named by ILVEA_VOICE); the voice \"de\" speaks."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.situation);
        Calls calls;
        SpeechChoice choice = choose(c, calls);
        EXPECT_EQ(choice.backEnd, c.backEnd);
        EXPECT_EQ(calls.dispatcherSettings, c.dispatcherSettings);
        if (c.notice.empty()) {
            EXPECT_TRUE(choice.notices.empty()) << choice.notices.front();
        } else {
            ASSERT_EQ(choice.notices.size(), 1u);
            EXPECT_NE(choice.notices.front().find(c.notice), std::string::npos)
                << choice.notices.front();
        }
        if (c.backEnd == B::Espeak) {
            EXPECT_NE(choice.description.find("espeak-ng, voice " + c.espeakVoice + " "),
                      std::string::npos)
                << choice.description;
        }

        // The speaker chosen is the one that speaks.
        ASSERT_NE(choice.speaker, nullptr);
        speakToTheEnd(*choice.speaker, "hello");
        EXPECT_EQ(calls.dispatcherSaid, c.backEnd == B::Dispatcher
                                            ? std::vector<std::string>{"hello"}
                                            : std::vector<std::string>{});
        EXPECT_EQ(calls.espeakSaid, c.backEnd == B::Espeak ? std::vector<std::string>{"hello"}
                                                           : std::vector<std::string>{});
    }
}

TEST(SpeechChoice, DescribesWhatSpeaks) {
    Calls calls;
    const Case viaDispatcher{"",
                             Dispatcher::Works,
                             true,
                             {{"ILVEA_VOICE", "German"}},
                             SpeechChoice::BackEnd::Dispatcher,
                             {},
                             "",
                             ""};
    EXPECT_EQ(choose(viaDispatcher, calls).description,
              "speech-dispatcher, output module espeak-ng, voice German, language en-US");
    const Case direct{"", Dispatcher::NoModule, true, {}, SpeechChoice::BackEnd::Espeak, {}, "",
                      ""};
    EXPECT_EQ(choose(direct, calls).description,
              "espeak-ng, voice en (speech-dispatcher: it has no working output module)");
}

// A blank text gets no end from speech-dispatcher, so it is not sent at all.
TEST(SpeechChoice, ABlankTextEndsWithoutReachingTheDaemon) {
    Calls calls;
    const Case c{"", Dispatcher::Works, true, {}, SpeechChoice::BackEnd::Dispatcher, {}, "", ""};
    SpeechChoice choice = choose(c, calls);
    speakToTheEnd(*choice.speaker, "");
    speakToTheEnd(*choice.speaker, " \t");
    EXPECT_TRUE(calls.dispatcherSaid.empty());
}

} // namespace
} // namespace ilvea
