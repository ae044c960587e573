#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace standin {

// The sample library: public-domain classical poems and prose, grouped by school grade.
struct SampleArticle {
    std::string title;
    std::string author;
    int64_t gradeId;
    int64_t subjectId;
    int64_t count;
    std::string content;
};

const std::vector<SampleArticle>& sampleArticles();

}
