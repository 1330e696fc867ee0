#pragma once
// The project's exception classes. Range and conversion faults abort the current operation and are reported
// by the program-wide exception line, which prints className(): one fixed name for each kind of fault
// ("ERangeError", "EConvertError"...), so that a line of the message pane or of a saved log can be looked for by it.
#include <stdexcept>
#include <string>

namespace scada {

class ScadaError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    virtual const char *className() const noexcept { return "Exception"; }
};

class RangeError : public ScadaError {
public:
    RangeError() : ScadaError("Range check error") {}
    using ScadaError::ScadaError;
    const char *className() const noexcept override { return "ERangeError"; }
};

class ConvertError : public ScadaError {
public:
    using ScadaError::ScadaError;
    const char *className() const noexcept override { return "EConvertError"; }
};

class OverflowError : public ScadaError {
public:
    OverflowError() : ScadaError("Integer overflow") {}
    using ScadaError::ScadaError;
    const char *className() const noexcept override { return "EIntOverflow"; }
};

class FileError : public ScadaError {
public:
    using ScadaError::ScadaError;
    const char *className() const noexcept override { return "EInOutError"; }
};

} // namespace scada
