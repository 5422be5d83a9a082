from fastapi import APIRouter, Depends

router = APIRouter(prefix="/profiles", tags=["profiles"])


@router.get("/{username}", name="profiles:get-profile")
async def retrieve_profile_by_username(profile=Depends(get_profile_by_username)):
    return profile


@router.post("/{username}/follow", name="profiles:follow-user")
async def follow_for_user(profile=Depends(get_profile_by_username)):
    return await follow(profile)


@router.delete("/{username}/follow", name="profiles:unsubscribe-from-user")
async def unsubscribe_from_user(profile=Depends(get_profile_by_username)):
    return await unfollow(profile)
