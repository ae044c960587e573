#pragma once

#include "kit/ui/Forward.h"

namespace kit {

// What a text view asks and tells its delegate (held weakly by the view).
class TextViewDelegate {
public:
    virtual ~TextViewDelegate() = default;
    virtual bool textViewShouldBeginEditing(TextView&) { return true; }
    virtual void textViewDidBeginEditing(TextView&) { }
    virtual void textViewDidEndEditing(TextView&) { }
    virtual void textViewDidChange(TextView&) { }
};

}
