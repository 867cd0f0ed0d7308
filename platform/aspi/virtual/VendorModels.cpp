// The bus-file model names of the emulated vendor recorders.
#include "platform/aspi/virtual/SonyRecorder.h"
#include "platform/aspi/virtual/VendorRecorder.h"

namespace aspi {

std::unique_ptr<CVendorRecorder> MakeVendorRecorder(const std::string& model) {
    if (auto sony = CSonyRecorder::ForModel(model))
        return sony;
    return nullptr;
}

} // namespace aspi
