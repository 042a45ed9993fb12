// Shared texts handed out in blocks (TTextBlocks): a long run of texts, such as the session file's
// device and log-line texts, is given to a reader as blocks of up to BlockSize texts, and only the
// blocks that hold a change are made again, so that taking the run costs the change, not its length.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orvelle {

class TTextBlocks {
public:
    using TText = std::shared_ptr<const std::string>;
    using TBlock = std::shared_ptr<const std::vector<TText>>;

    static constexpr std::size_t BlockSize = 256;

    // The text at INDEX was replaced by another.
    void Replaced(std::size_t index);
    // Texts were inserted or removed at INDEX: every text from there on may have moved.
    void Moved(std::size_t index);

    // Brings the blocks up to the COUNT texts that TEXT gives by index, asking it only for the texts
    // of the blocks that changed, and appends the blocks in order to BLOCKS.
    void Take(std::size_t count, const std::function<const TText&(std::size_t)>& text,
              std::vector<TBlock>& blocks);

private:
    std::vector<TBlock> FBlocks;
    // Per block: a text of it was replaced since it was made.
    std::vector<bool> FReplaced;
    // The first block that moves made out of date; every later one is out of date too.
    std::size_t FMovedFrom = 0;
    // The number of texts the blocks hold.
    std::size_t FCount = 0;
};

} // namespace orvelle
