import { describe, expect, it } from "vitest";
import { checkedUuid } from "./uuid";

const ID = "0f8fad5b-d9cb-469f-a165-70867728950e";

describe("checkedUuid", () => {
  it.each([
    [ID, ID],
    [ID.toUpperCase(), ID.toUpperCase()],
    ["00000000-0000-0000-0000-000000000000", "00000000-0000-0000-0000-000000000000"],
    ["0f8fad5b-d9cb-969f-a165-70867728950e", null],
    [`${ID}/archive`, null],
    ["c1", null],
    ["", null],
    [undefined, null],
    [42, null],
  ])("%j -> %j", (value, expected) => {
    expect(checkedUuid(value)).toBe(expected);
  });
});
