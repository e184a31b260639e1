// What both entries of the JPEG crop's cropping half share: the output
// format a call asks for, the OutMode bits of an output, the side a call
// works on, blocks handed out to the caller, and the hold of both codec
// busy marks around the JPEG-domain crop.
#pragma once

#include <cstdint>

#include "interface/jpegcrop/JpgCropPipeline.h"

// Quality code meaning that no new quality is asked for.
constexpr int32_t kJpgCropKeepQuality = 255;
// OutMode bits: grey, colour, JFIF output.
constexpr uint16_t kJpgOutModeGray = 0x02;
constexpr uint16_t kJpgOutModeColour = 0x04;
constexpr uint16_t kJpgOutModeJpeg = 0x80;
constexpr uint8_t kJpgScanModeBits = 7;  // InImage.ScanMode's mode bits

struct JpgCropOutputFormat {
    bool jpeg;
    int32_t quality;  // kJpgCropKeepQuality for raw output
};

// Grey pages (one channel) follow OutImage.Gray, colour pages
// OutImage.Color; Compression 2 asks for JFIF output.
JpgCropOutputFormat jpgCropOutputFormat(const NIDATA& ni, int32_t channels);

// OutMode bits of an output of `channels` channels.
uint16_t jpgCropOutMode(int32_t channels, bool jpeg);

// A block of `size` bytes for the caller (AllocateMemory); nullptr when
// size is 0, beyond the allocator's 32-bit sizes, or memory is short.
uint8_t* jpgCropAllocate(uint64_t size);

// Holds the encoder's and then the decoder's busy mark for its life.
class JpgCodecHold {
public:
    JpgCodecHold();
    ~JpgCodecHold();
    JpgCodecHold(const JpgCodecHold&) = delete;
    JpgCodecHold& operator=(const JpgCodecHold&) = delete;
};
