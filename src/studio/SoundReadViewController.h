#pragma once

#include <string>

#include "kit/core/Value.h"
#include "kit/ui/ViewController.h"

namespace tamsola {

// The recording screen of the reading flow: the article over the chosen picture, recording
// over the background music, review of the take, upload and comment.
class SoundReadViewController : public kit::ViewController {
public:
    void setMusicPath(std::string path) { musicPath = std::move(path); }
    void setFinallDic(kit::Value dic) { finallDic = std::move(dic); }
    void setUploadDic(kit::Value dic) { uploadDic = std::move(dic); }

    std::string musicPath;
    kit::Value finallDic;
    kit::Value uploadDic;
};

}
