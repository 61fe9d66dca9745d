// Every style's exact frames, pinned as one hash per style: a few frames of one numbered
// picture over another, at a landscape and a portrait size and at two steps, with
// the shared generator seeded first. Reworking a style's code must leave these unchanged;
// a failure prints the hashes the build draws now.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "graphics/Bitmap.h"
#include "graphics/Random.h"
#include "transitions/TransitionEffects.h"
#include "RasterFixtures.h"

namespace {

using kv::test::Numbered;

// FNV-1a over the pixels of every frame.
uint64_t FramesHash(int style) {
    uint64_t hash = 0xcbf29ce484222325u;
    auto add = [&hash](uint32_t v) {
        for (int i = 0; i < 4; ++i, v >>= 8) {
            hash ^= v & 0xFF;
            hash *= 0x100000001b3u;
        }
    };
    kv::RandSeed(20240611);
    const std::pair<int, int> sizes[] = {{97, 61}, {29, 53}};
    for (auto [w, h] : sizes) {
        const kv::Bitmap image = Numbered(w, h);
        for (int step : {4, 30}) {
            for (int progress : {1, 17, 50, 83, 99}) {
                kv::Bitmap screen = Numbered(w, h, 0x02);
                kv::RunStyle(style, screen, image, static_cast<uint16_t>(step), static_cast<uint8_t>(progress));
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) add(screen.Pixel(x, y));
            }
        }
    }
    return hash;
}

constexpr uint64_t kExpected[kv::kStyleCount] = {
    0x61c88429fbeffb1du,  // 1
    0x7cc15b9a3cd48419u,  // 2
    0xc4ecfce835cf45d1u,  // 3
    0x1d6fb0406bc83519u,  // 4
    0x2191eecc6e889be5u,  // 5
    0xd4fd11275e55a225u,  // 6
    0x2b9c9594bd48d7f1u,  // 7
    0x848d7ecf44eb4cb5u,  // 8
    0x83a60366f8c92f81u,  // 9
    0x5f0daf84ee60d401u,  // 10
    0x207ffd45af09cf65u,  // 11
    0xaf9144195cc274adu,  // 12
    0x3426119c5a9d8535u,  // 13
    0xa936aa8f5fc1f5a1u,  // 14
    0xb7b89748c7ee43f1u,  // 15
    0x5cb26f132b64672cu,  // 16
    0x639ef8f6914b984bu,  // 17
    0x8cb95bae26962b6du,  // 18
    0x8545892648fcffadu,  // 19
    0x55a2199383a05a1du,  // 20
    0x6cda5acbff19e4b5u,  // 21
    0x9d7e9d549ec2a07du,  // 22
    0xd340b7be349ce435u,  // 23
    0x8dee5c83e93f79e1u,  // 24
    0x12da613f812455adu,  // 25
    0x34e1759b9f2fa929u,  // 26
    0xe5041b141c36b1b9u,  // 27
    0xbb3c9d963163b205u,  // 28
    0x9d89942efd3eb0a5u,  // 29
    0xcee1a10a36b27cbdu,  // 30
    0xc14bfcf6f58cbb11u,  // 31
    0xc9f8d0dcc0e71b2du,  // 32
    0xb73bfbf885a63220u,  // 33
    0x605681f198444774u,  // 34
    0x7813ec3f4d908245u,  // 35
    0x5e3f64f91e81262du,  // 36
    0x1febb91c7bfe8869u,  // 37
    0xc7dd0657003f4e79u,  // 38
    0x4730266caf4d24c9u,  // 39
    0x33e1b092c72c51e9u,  // 40
    0x69887fdf15f2b4b9u,  // 41
    0xf29e493cafc5e389u,  // 42
    0xc1aebc3c693a8a4du,  // 43
    0xbcddc2daa870c9f5u,  // 44
    0x81d21bc9c1e7e3c5u,  // 45
    0x625aaf76856dbd5du,  // 46
    0xb6ff46e86791dfadu,  // 47
    0xabc7de76c29828f9u,  // 48
    0xd504563ca3003485u,  // 49
    0xacd8e486056b46e1u,  // 50
    0xe95e224ac84f6ef5u,  // 51
    0x3bd66427be804815u,  // 52
    0xd169c4d80f270185u,  // 53
    0x1564b3e0f347ab55u,  // 54
    0x0dbd157e92de6b0du,  // 55
    0x2930db650e6ff5adu,  // 56
    0x5af255c879ed3bd5u,  // 57
    0x5bdd9c3b5cb1947du,  // 58
    0x6c8cd751efccd4adu,  // 59
    0xa356b28c054cd0edu,  // 60
    0xaf3334f3d1dde88du,  // 61
    0x93a1b68c16f5995du,  // 62
    0x54245d8334bc681du,  // 63
    0xbbd59f208dcbbd25u,  // 64
    0xe66ece49bdd9d951u,  // 65
    0x44159836eb7f32bdu,  // 66
    0xab5a28fb899c7795u,  // 67
    0xe92289a19984b6bcu,  // 68
    0xbff8a2f56d50ed65u,  // 69
    0x57659683c2be342du,  // 70
    0x04aff8b083e219c5u,  // 71
    0xbd26ed9f315a0f15u,  // 72
    0xf1dc7e01083bea25u,  // 73
    0xe923e2c936445b95u,  // 74
    0xd2ec0b2d0edf999du,  // 75
    0xfe0f3810d29d4b75u,  // 76
    0xb26a71b149f1f1a0u,  // 77
    0x42e17f450908ff05u,  // 78
    0x5039d6a0144373f4u,  // 79
    0x83933a4756050199u,  // 80
    0x7344747042850709u,  // 81
    0x133a50bbe5b00459u,  // 82
    0x8397874627ac80f5u,  // 83
    0xa5d7836a8524e7ddu,  // 84
    0xd98a390be75d32a5u,  // 85
    0xd42ef719a70a1b31u,  // 86
    0xa0fc6cb5192bf429u,  // 87
    0x2ded547c8bc7f1adu,  // 88
    0x22ef9c3a5eba023du,  // 89
    0xe7d8e30012247c19u,  // 90
    0xc4accfa1958fe5d9u,  // 91
    0xa55c8f657fa053e5u,  // 92
    0x8a28737acb69d9fdu,  // 93
    0x9f097c6ee4b56f38u,  // 94
    0x3fbea92a109d8428u,  // 95
    0xbf62fba8e4cb0840u,  // 96
    0x3d121c5882a63718u,  // 97
    0x0c7e1345d52405fdu,  // 98
    0x4fbbb035d45e3675u,  // 99
    0x7962e0693fa426d0u,  // 100
    0x738e23044366bcbdu,  // 101
    0x31e875fa8dc28e6du,  // 102
    0xaa4b043de8d6795cu,  // 103
    0xafcd36fab4542b1du,  // 104
    0x685c0ffa7672c085u,  // 105
    0x70df99e9e2836bf9u,  // 106
    0x55fc76fbd63df311u,  // 107
    0x0a4c7e43c65667fdu,  // 108
    0x8fd69a44c8ac053cu,  // 109
    0xf5c72b52c872945du,  // 110
    0xaef989e95beb9ff5u,  // 111
    0x95b1cad3592d40d5u,  // 112
    0x6a7676b93952d5bdu,  // 113
    0x05eb9aab180b1a85u,  // 114
    0x37d51f8def35de95u,  // 115
    0xcabd8026e18447d9u,  // 116
    0x10ec6a6deb7b6fa5u,  // 117
    0x96d5c1caa68a94edu,  // 118
    0xdd3d18a31dcb658du,  // 119
    0x7b5fef8b25123295u,  // 120
    0xbcf963f5dd317ce1u,  // 121
    0x7c7c9bd60082a009u,  // 122
    0xea3e094c3637c48du,  // 123
    0x2cf0537fcca7ac4du,  // 124
    0xef870261080bca69u,  // 125
    0xa636f4627ed3a8c1u,  // 126
    0x700f0754b86bc508u,  // 127
    0x73ee5ec931f99a65u,  // 128
    0x18f987ee7ded81c5u,  // 129
    0x92b2504a6546e9adu,  // 130
    0x28ff61ecd1c2cad1u,  // 131
    0xeebe287df3e6debdu,  // 132
    0x8a2d48117ff45135u,  // 133
    0x3c37ecc8a6440035u,  // 134
    0x73b07c26168ce4ddu,  // 135
    0x84c1793893080170u,  // 136
    0x420ea457901dcd98u,  // 137
    0xad9c970f4b39c255u,  // 138
    0xd184c7dd767ec5f5u,  // 139
    0x950200599ec0fc95u,  // 140
    0xda83c62a015f6925u,  // 141
    0x01dea2e2b9089051u,  // 142
    0xe123ed157ab60cc1u,  // 143
    0xc0998edeefdda735u,  // 144
    0xb21520395cb18d28u,  // 145
    0x3e0403ab150449b0u,  // 146
    0x0d13ed19ea391005u,  // 147
    0xd7c0fd2c6eefc821u,  // 148
    0xc0f146c53ae564b1u,  // 149
    0xbf06e79e4ecad399u,  // 150
};

TEST(StyleSnapshot, EveryStyleDrawsItsPinnedFrames) {
    std::string now;
    for (int style = 1; style <= kv::kStyleCount; ++style) {
        const uint64_t hash = FramesHash(style);
        EXPECT_EQ(hash, kExpected[style - 1]) << "style " << style;
        char line[40];
        std::snprintf(line, sizeof line, "    0x%016llxu,  // %d\n", static_cast<unsigned long long>(hash), style);
        now += line;
    }
    if (HasFailure()) std::printf("The hashes drawn now:\n%s", now.c_str());
}

}  // namespace
