// A libusb 0.1 bus list built in memory, for the backend's USB walk.
#pragma once

#include <usb.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <string>

// Builds the bus list that a libusb 0.1 walk reads, in memory. Add finds the bus by dirname, or
// appends a zeroed bus linked after the last one. It then appends a zeroed device, with the given
// filename and ids, to the end of that bus's device chain. head gives the first bus, or null when
// there is none. Deques keep element addresses stable on emplace_back, so the next and bus
// pointers stay valid while the object lives.
class FakeUsbBus {
public:
    // Adds a device on bus `dirname` (created on first use, in order).
    void Add(const std::string &dirname, const std::string &filename, uint16_t vid, uint16_t pid)
    {
        struct usb_bus *bus = FindOrAddBus(dirname);
        devices_.emplace_back();
        struct usb_device *dev = &devices_.back();
        std::memset(dev, 0, sizeof *dev);
        std::strncpy(dev->filename, filename.c_str(), sizeof dev->filename - 1);
        dev->bus = bus;
        dev->descriptor.idVendor = vid;
        dev->descriptor.idProduct = pid;
        struct usb_device **link = &bus->devices;
        while (*link != nullptr)
            link = &(*link)->next;
        dev->prev = nullptr;
        *link = dev;
    }

    struct usb_bus *head() { return busses_.empty() ? nullptr : &busses_.front(); }

private:
    struct usb_bus *FindOrAddBus(const std::string &dirname)
    {
        for (struct usb_bus &bus : busses_)
            if (dirname == bus.dirname)
                return &bus;
        busses_.emplace_back();
        struct usb_bus *bus = &busses_.back();
        std::memset(bus, 0, sizeof *bus);
        std::strncpy(bus->dirname, dirname.c_str(), sizeof bus->dirname - 1);
        if (busses_.size() > 1)
            busses_[busses_.size() - 2].next = bus;
        return bus;
    }

    std::deque<struct usb_bus> busses_;     // stable addresses
    std::deque<struct usb_device> devices_;
};
