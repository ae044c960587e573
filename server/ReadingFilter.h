#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace standin {

// Who asks for a list of readings, and how it is narrowed. Ids of 0 mean "all".
struct ReadingFilter {
    enum class Viewer {
        None,
        Teacher,
        Student,
    };
    enum class Period {
        All,
        Week,
        Month,
    };

    Viewer viewer { Viewer::None };
    int64_t viewerId { 0 };

    int64_t subjectId { 0 };
    int64_t districtId { 0 };
    int64_t schoolId { 0 };
    int64_t gradeId { 0 };
    int64_t teamClassId { 0 };
    Period period { Period::All };

    // Own readings (student) or the readings of the teacher's classes.
    bool onlyViewersReadings { false };
    std::optional<std::string> keyword;

    enum class Order {
        Newest,
        Ranking,
    };
    Order order { Order::Newest };
};

}
