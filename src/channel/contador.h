#pragma once

#include <cstdint>
#include <mutex>

namespace tulma {

// A small integer shared between the reader thread and the main thread. Its lock is held for one
// read or one write only, and never together with the output lock.
class Contador {
public:
    void poner(std::int64_t valor) {
        std::lock_guard<std::mutex> guarda(cerrojo_);
        valor_ = valor;
    }
    std::int64_t actual() const {
        std::lock_guard<std::mutex> guarda(cerrojo_);
        return valor_;
    }

private:
    mutable std::mutex cerrojo_;
    std::int64_t valor_ = 0;
};

}  // namespace tulma
