#pragma once

#include <dlfcn.h>

// Looks up `name` in a library opened with dlopen and stores it in `function`; false when the
// library or the name is missing.
template <typename Function>
bool resolveSymbol(void* library, const char* name, Function& function) {
    function = library ? reinterpret_cast<Function>(::dlsym(library, name)) : nullptr;
    return function != nullptr;
}
