#pragma once
// Number formatting. Thread safety: safe from any thread.
#include <sstream>
#include <string>

// The value as a default-configured stream writes it. For a float that is
// six significant digits in general notation: 0.5 stays "0.5", 668/768
// becomes "0.869792" and 1/100000 becomes "1e-05".
template <class T>
std::string ofToString(const T& value) {
    std::ostringstream out;
    out << value;
    return out.str();
}
