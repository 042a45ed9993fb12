// Blocks of shared texts, made again only where a text changed.
#include "inventory/TextBlocks.h"

#include <algorithm>

namespace orvelle {

void TTextBlocks::Replaced(std::size_t index) {
    // A block beyond the present ones is made anyway.
    if (index / BlockSize < FReplaced.size())
        FReplaced[index / BlockSize] = true;
}

void TTextBlocks::Moved(std::size_t index) {
    FMovedFrom = std::min(FMovedFrom, index / BlockSize);
}

void TTextBlocks::Take(std::size_t count, const std::function<const TText&(std::size_t)>& text,
                       std::vector<TBlock>& blocks) {
    // The block at the old end gains or loses texts.
    if (count != FCount)
        Moved(std::min(count, FCount));
    const std::size_t blockCount = (count + BlockSize - 1) / BlockSize;
    FBlocks.resize(blockCount);
    FReplaced.resize(blockCount, false);
    for (std::size_t block = 0; block < blockCount; ++block) {
        if (FBlocks[block] && !FReplaced[block] && block < FMovedFrom)
            continue;
        auto texts = std::make_shared<std::vector<TText>>();
        const std::size_t end = std::min(count, (block + 1) * BlockSize);
        texts->reserve(end - block * BlockSize);
        for (std::size_t index = block * BlockSize; index < end; ++index)
            texts->push_back(text(index));
        FBlocks[block] = std::move(texts);
        FReplaced[block] = false;
    }
    FMovedFrom = blockCount;
    FCount = count;
    blocks.insert(blocks.end(), FBlocks.begin(), FBlocks.end());
}

} // namespace orvelle
