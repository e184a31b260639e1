// AOCPR_Recognition - the contour-position recognition: the fast vote on
// the reading direction of one text block.
//
//   AOCPR_ContourPositionRecognition   the block's candidates, one by one
//
// Method: each candidate's outer contour is turned by the block's
// text-line angle, scaled onto the character square and joined into a
// chain (AOCPR_Chain.cpp); its four profiles (AOCPR_Profiles.cpp) choose
// from the decision list of its hole count the templates it is walked
// through (AOCPR_DecisionList.cpp). A template match adds the template's
// score to score[b] (upright) or score[c] (turned by 180 degrees); once
// either passes the decision threshold the block is decided and the call
// ends. MICR digits are collected over the call and vote together at its
// end. Contours that cannot be read - no points, more than 1,000, a box
// out of proportion, a chain too long for the buffers - are passed over.
#include "orientation/recognition/AOContourPositionRecognition.h"

#include "orientation/recognition/AOCPR_Recognition.h"

namespace {

bool IsScoreIndex(int32_t index)
{
    return index >= 0 && index < AO_DEGREES;
}

// The run always passes these; a caller that does not gets no vote
// rather than writes through them.
bool ArgumentsUsable(int32_t b, int32_t c, const AOPCandidate* pCandidates,
                     const AOCPRChainBuffers& buffers, const AOCPR_FontPosition* pTable,
                     const int32_t* pScores)
{
    return IsScoreIndex(b) && IsScoreIndex(c) && pCandidates != nullptr &&
           buffers.chainX != nullptr && buffers.chainY != nullptr && buffers.vertexX != nullptr &&
           buffers.vertexY != nullptr && pTable != nullptr && pScores != nullptr;
}

}  // namespace

extern "C" {

int32_t AOCPR_ContourPositionRecognition(int32_t lAngle, int32_t lUpright, int32_t lTurned,
                                         int32_t /*lQuarterBack*/, int32_t /*lQuarterOn*/,
                                         const AOPCandidate* pCandidates, int32_t lCount,
                                         int32_t lDecisionThreshold, int32_t lMicrThreshold,
                                         int32_t /*lReserved*/, int32_t* pChainX, int32_t* pChainY,
                                         int32_t* pTurnedX, int32_t* pTurnedY,
                                         const AOCPR_FontPosition* pTable, int32_t* pScores)
{
    const AOCPRTurn turn = aocprTurningFactors(lAngle);
    if (lCount < 1)
        return 1;
    const AOCPRChainBuffers buffers{pChainX, pChainY, pTurnedX, pTurnedY};
    if (!ArgumentsUsable(lUpright, lTurned, pCandidates, buffers, pTable, pScores))
        return 1;

    AOCPRVoting voting{};
    voting.table = pTable;
    voting.scores = pScores;
    voting.upright = lUpright;
    voting.turned = lTurned;
    voting.decisionThreshold = lDecisionThreshold;

    int32_t result = 1;
    for (int32_t i = 0; i < lCount; ++i) {
        const AOPCandidate& candidate = pCandidates[i];
        const AOPContour* outer = candidate.outer;
        AOCPRChain chain{};
        if (outer == nullptr || aocprBuildChain(outer->points, outer->pointCount, turn, buffers,
                                                &chain) != AOCPRChainResult::Built)
            continue;
        AOCPRProfiles profiles;
        aocprReadProfiles(chain, &profiles);
        const AOCPRDecision decision =
            aocprRunDecisionList(chain, profiles, candidate.holeCount, &voting);
        if (decision == AOCPRDecision::Decided)
            return 0;  // the MICR hits of the call go unused
        if (decision == AOCPRDecision::Voted)
            result = 0;
    }
    return aocprMicrGroupVote(&voting, lMicrThreshold) ? 0 : result;
}

}  // extern "C"
