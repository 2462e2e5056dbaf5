// A quiz question as the stand-in service takes it: four answers, the first right, timed at 15 s.
#pragma once

#include <string>

namespace velkora::testing {

inline std::string timedQuizQuestion(int id) {
    std::string answers;
    for (int i = 0; i < 4; ++i)
        answers += std::string(i ? "," : "") + "{\"id\":" + std::to_string(id * 10 + i) + ",\"answer\":\"A" +
                   std::to_string(i) + "\",\"correct\":" + (i == 0 ? "true" : "false") + "}";
    return "{\"id\":" + std::to_string(id) + ",\"question\":\"Q" + std::to_string(id) +
           "?\",\"level\":1,\"score\":10,\"timeLimit\":15,\"timeBonus\":5,\"answers\":[" + answers + "]}";
}

} // namespace velkora::testing
