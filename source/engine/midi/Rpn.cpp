#include "Rpn.h"

namespace kel::midi
{

bool RpnReceiver::take(int number, int value, RpnWrite& write) noexcept
{
    switch (number)
    {
    case midi::rpnCoarse:
        selected_.coarse = value;
        nonRegistered_ = false;
        return false;
    case midi::rpnFine:
        selected_.fine = value;
        nonRegistered_ = false;
        return false;
    case midi::nrpnCoarse:
    case midi::nrpnFine:
        nonRegistered_ = true;
        return false;
    case midi::dataEntry:
    case midi::dataEntryFine:
        if (nonRegistered_ || selected_ == rpn::null)
            return false;
        write.number = selected_;
        write.fine = number == midi::dataEntryFine;
        write.value = value;
        return true;
    default:
        return false;
    }
}

} // namespace kel::midi
