import { uuidText, wholeNumberFrom, z } from "../../../lib/schema";

export const watchlistSchema = z.object({
  id: uuidText,
  name: z.string(),
  description: z.nullable(z.string()),
  createdAt: z.string(),
  updatedAt: z.string(),
});

export const watchlistEntrySchema = z.object({
  ...watchlistSchema.shape,
  memberCount: wholeNumberFrom(0),
});

export const watchlistMemberSchema = z.object({
  companyId: uuidText,
  name: z.string(),
  addedAt: z.string(),
});

export const watchlistListAnswerSchema = z.object({ watchlists: z.array(watchlistEntrySchema) });
export const watchlistAnswerSchema = z.object({ watchlist: watchlistSchema });
export const watchlistDetailAnswerSchema = z.object({ watchlist: watchlistSchema, members: z.array(watchlistMemberSchema) });
export const memberAnswerSchema = z.object({ member: watchlistMemberSchema });

export type Watchlist = z.infer<typeof watchlistSchema>;
export type WatchlistEntry = z.infer<typeof watchlistEntrySchema>;
export type WatchlistMember = z.infer<typeof watchlistMemberSchema>;
export type WatchlistDetail = z.infer<typeof watchlistDetailAnswerSchema>;
