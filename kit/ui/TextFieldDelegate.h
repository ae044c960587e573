#pragma once

#include "kit/ui/Forward.h"

namespace kit {

// What a text field asks and tells its delegate (held weakly by the field).
class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(TextField&) { return true; }
    virtual void textFieldDidBeginEditing(TextField&) { }
    virtual void textFieldDidEndEditing(TextField&) { }
    virtual bool textFieldShouldReturn(TextField&) { return true; }
};

}
